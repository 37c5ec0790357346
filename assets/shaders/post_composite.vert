// A triangle that covers the target, with the target's coordinates 0..1 (the composite reads the
// scene there: interpolated, cheaper than dividing every pixel's position).
// The coordinates interpolate without the perspective divide (the triangle lies flat on the
// screen; a software renderer saves the divide at every pixel). ES 3.00 has no such qualifier.
#ifdef GL_ES
#define NOPERSPECTIVE
#else
#define NOPERSPECTIVE noperspective
#endif
NOPERSPECTIVE out vec2 v_uv;

void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  v_uv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
