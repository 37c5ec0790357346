// A full-screen triangle; the fragment shader turns each pixel into a view ray.
uniform mat4 u_invViewProj;
out vec3 v_ray;

void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vec4 far = u_invViewProj * vec4(p, 1.0, 1.0);
  vec4 near = u_invViewProj * vec4(p, -1.0, 1.0);
  v_ray = far.xyz / far.w - near.xyz / near.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
