// Varyings, fragment side: the same names become ATTRIB lines reading the texture-coordinate
// sets the vertex program wrote.
program varyings_fp;
uses arb_fragment_program;
varying
  toEye, normalOut: vec4;
  unused: vec4;
  fog: single;
var
  l: single;
begin
  l := dot3(normalize(toEye), normalize(normalOut));
  result.color := vector(l, l, l, 1) * fog;
end.
