-- Body of process_vertex for the billboard cards: position, texture coordinate and normal.
for i = 1, 3 do
	set_attribute(1, i, in_anchor[i] + in_offset[i])
	set_attribute(3, i, in_normal[i])
end
set_attribute(2, 1, in_texcoord[1])
set_attribute(2, 2, in_texcoord[2])
