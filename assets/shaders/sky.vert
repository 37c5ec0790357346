// A full-screen triangle; the fragment shader turns each pixel into a view ray. What depends only
// on the uniforms is worked out here once and handed on flat, so no pixel repeats it.
uniform mat4 u_invViewProj;
uniform vec3 u_skyColor;
uniform vec3 u_fogColor;
uniform float u_fogOn;
uniform vec3 u_sunColor;
uniform float u_time;
out vec3 v_ray;
flat out vec3 v_horizon;
flat out vec3 v_zenith;
flat out vec3 v_sunTint;
flat out vec2 v_drift;

void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vec4 far = u_invViewProj * vec4(p, 1.0, 1.0);
  vec4 near = u_invViewProj * vec4(p, -1.0, 1.0);
  v_ray = far.xyz / far.w - near.xyz / near.w;
  v_horizon = mix(u_skyColor, u_fogColor, u_fogOn);
  v_zenith = u_skyColor * vec3(0.78, 0.86, 1.0);
  v_sunTint = u_sunColor / max(max(u_sunColor.r, max(u_sunColor.g, u_sunColor.b)), 0.001);
  v_drift = vec2(u_time * 0.0015, u_time * 0.0006);
  gl_Position = vec4(p, 1.0, 1.0);
}
