// A full-screen triangle; the fragment shader turns each pixel into a view ray. What depends only
// on the uniforms is worked out here once and handed on flat, so no pixel repeats it.
// DOME: over the ground only the sky above an elevation can show, so a fan of triangles from the
// zenith down to a ring at that elevation, around the eye and pushed to the far plane, is drawn
// instead. Each corner is a direction, so the interpolated ray of each pixel is its own. The
// ring's chords dip below the ring, never above it.
#ifdef DOME
uniform mat4 u_viewProjTurn;  // the projection and the view's turn, without the eye's position
uniform float u_floor;        // sine of the lowest elevation drawn
const int kSegments = 16;
#else
uniform mat4 u_invViewProj;
#endif
uniform vec3 u_skyColor;
uniform vec3 u_fogColor;
uniform float u_fogOn;
uniform vec4 u_horizon;  // a landscape's own haze at the horizon, alpha its share
uniform vec3 u_sunColor;
uniform float u_time;
out vec3 v_ray;
flat out vec3 v_horizon;
flat out vec3 v_zenith;
flat out vec3 v_sunTint;
flat out vec2 v_drift;

void main() {
#ifdef DOME
  int triangle = gl_VertexID / 3, corner = gl_VertexID - triangle * 3;
  float a = float(triangle + corner - 1) * (6.28318531 / float(kSegments));
  float across = sqrt(max(1.0 - u_floor * u_floor, 0.0));
  vec3 d = corner == 0 ? vec3(0.0, 1.0, 0.0) : vec3(across * cos(a), u_floor, across * sin(a));
  v_ray = d;
  vec4 clip = u_viewProjTurn * vec4(d, 1.0);
  gl_Position = clip.xyww;
#else
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vec4 far = u_invViewProj * vec4(p, 1.0, 1.0);
  vec4 near = u_invViewProj * vec4(p, -1.0, 1.0);
  v_ray = far.xyz / far.w - near.xyz / near.w;
  gl_Position = vec4(p, 1.0, 1.0);
#endif
  v_horizon = mix(mix(u_skyColor, u_fogColor, u_fogOn), u_horizon.rgb, u_horizon.a);
  v_zenith = u_skyColor * vec3(0.78, 0.86, 1.0);
  v_sunTint = u_sunColor / max(max(u_sunColor.r, max(u_sunColor.g, u_sunColor.b)), 0.001);
  v_drift = vec2(u_time * 0.0015, u_time * 0.0006);
}
