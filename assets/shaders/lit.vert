// Lit geometry: world position for flat normals and point lights, per-vertex colour. The fog and
// the point's place in the shadow map change slowly (the map's projection is affine, so its
// coordinates interpolate exactly): they are worked out here once per vertex, not per pixel.
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;

uniform mat4 u_model;
uniform mat4 u_viewProj;
uniform vec3 u_cameraPos;
uniform float u_fogDensity;
#ifdef SHADOWS
uniform mat4 u_shadowMatrix;
uniform vec4 u_shadowParams;
uniform float u_shadowRadius;
out vec4 v_shadow;  // xyz: the point in the shadow map; w: the map's rim fade, 0 inside, 1 past it
#endif

out vec3 v_worldPos;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out float v_fog;  // the share of the surface's own colour that the fog lets through

void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  v_worldPos = world.xyz;
  v_normal = mat3(u_model) * a_normal;
  v_uv = a_uv;
  v_color = a_color;
  float fd = u_fogDensity * length(u_cameraPos - world.xyz);
  v_fog = exp(-fd * fd);
#ifdef SHADOWS
  // The lift along the surface's normal is the fragment shader's: a faceted surface's normal is
  // known only there.
  v_shadow.xyz = (u_shadowMatrix * world).xyz * 0.5 + 0.5;
  v_shadow.w = smoothstep(0.8, 1.0, length(world.xz - u_shadowParams.zw) / u_shadowRadius);
#endif
  gl_Position = u_viewProj * world;
}
