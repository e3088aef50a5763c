// Fragment program: every texture lookup (direct, biased, projective, five targets), normal
// maps, lerp as LRP, sin and cos, saturation, discard, predicated assignment with CMP and the
// ATI_draw_buffers option with its extra colour results.
program textures;
uses arb_fragment_program, ATI_draw_buffers;
param
  light: vec4;
var
  uv, c, n, d: vec4;
  k: single;
begin
  uv := fragment.texcoord[0];
  c := texture2d(0, uv) + texture2d(1, uv, 0.5) + texture1d(2, uv) + texture3d(3, uv);
  c := c + texturecubemap(4, uv) + texturerect(5, uv) + texture2dproj(0, uv);
  c := c + texture1dproj(2, uv) + texture3dproj(3, uv) + texturecubemapproj(4, uv);
  c := c + texturerectproj(5, uv);
  n := normalmap(6, uv);
  k := sat(dot3(n, light));
  d := lerp(c, fragment.color, k) * (sin(uv.x) + cos(uv.y));
  if k < 0.1 then
    discard;
  if k > 0.5 then
    d := d * 2
  else
    d := d + 0.5;
  result.color := d;
  result.color[1] := c;
end.
