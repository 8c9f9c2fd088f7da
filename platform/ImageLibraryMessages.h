#pragma once
// The messages of the image libraries, made once at start-up.

// FreeImage's TIFF plug-in asks libtiff about every metadata tag it meets, also the ones libtiff does
// not know, and libtiff prints each of those questions as an error, so that reading and writing an
// image printed hundreds of lines. From here on libtiff's warnings (unknown tags of a file) are
// silent, and its errors are printed as before except the unknown-tag questions. Prints one warning
// where libtiff's handler functions cannot be found.
void QuietImageLibraryWarnings();
