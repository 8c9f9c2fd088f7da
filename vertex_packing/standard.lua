-- Body of process_vertex for the standard packing: full positions, half-precision shading values and
-- the runtime wind data. Draw calls are split by the vertex's own geometry type, so that camera-facing
-- leaves get batches of their own.
for i = 1, 3 do
	set_attribute(1, i, in_anchor[i] + in_offset[i])
	set_attribute(2, i, in_anchor[i] + in_lod_offset[i])
	set_attribute(4, i, in_normal[i])
	set_attribute(5, i, in_tangent[i])
	set_attribute(6, i, in_vertex_color[i])
	set_attribute(8, i, in_wind_branch1_position[i])
	set_attribute(9, i, in_wind_branch1_direction[i])
	set_attribute(10, i, in_wind_branch2_position[i])
	set_attribute(11, i, in_wind_branch2_direction[i])
end
set_attribute(3, 1, in_texcoord[1])
set_attribute(3, 2, in_texcoord[2])
set_attribute(4, 4, in_ambient_occlusion)
set_attribute(5, 4, in_vertex_alpha)
set_attribute(6, 4, in_two_sided and 1.0 or 0.0)
set_attribute(7, 1, in_lightmap_texcoord[1])
set_attribute(7, 2, in_lightmap_texcoord[2])
set_attribute(8, 4, in_wind_branch1_weight)
set_attribute(9, 4, in_wind_ripple)
set_attribute(10, 4, in_wind_branch2_weight)
set_batch_type(in_original_geometry_type)
