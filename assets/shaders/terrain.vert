// The ground: what changes slowly across it (the macro noise, the height blend, the tone, the
// detail fade, the fog, the detail's coordinates) is worked out here, once per vertex, instead of
// once per pixel. An interpolated value costs a software renderer less per pixel than the
// arithmetic it saves, but values the pixels do not need are left out. FAR (see the fragment
// shader) does the whole material here but the strata.
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;

uniform mat4 u_model;
uniform mat4 u_viewProj;
uniform vec3 u_cameraPos;
uniform vec4 u_instanceTint;
uniform vec3 u_fogColor;
uniform vec3 u_sunDir;
uniform float u_fogDensity;
uniform sampler2D detailTexture;
uniform vec4 lowColor;
uniform vec4 highColor;
uniform vec4 patchColor;
uniform vec4 trackColor;
uniform vec4 shape;       // x, y: heights from low to high; z: patch share 0..1; w: rock slope
uniform vec4 detailFade;  // x, y: metres where the fine detail starts and ends fading out
#ifdef SHADOWS
uniform mat4 u_shadowMatrix;
uniform vec4 u_shadowParams;
uniform float u_shadowRadius;
out vec4 v_shadow;  // xyz: the point in the shadow map; w: the map's rim fade, 0 inside, 1 past it
#endif

out vec4 v_ground;  // xy: the detail's coordinates, z: the strata's phase, w: wear of the track
out vec3 v_albedo;  // the height blend (FAR: with the patches and the track)
out vec3 v_tone;    // macro tone, tint and what the fog lets through, multiplied
out vec3 v_fogAdd;  // the fog's own share
// x: macro patches (FAR: rock share), y: detail weight (FAR: sunlight), z: slope (FAR: the
// grain's weight)
out vec3 v_macro;
#ifndef FAR
out vec3 v_normal;
#endif

void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  vec3 n = normalize(mat3(u_model) * a_normal);
  float dist = length(u_cameraPos - world.xyz);
  // The macro noise's finest octave is some 4.6 m across, so the grid (2 m cells near, coarser
  // far away) carries it; the level is chosen by distance, as the grid coarsens, so far vertices
  // read a filtered value instead of a sparse pick of the noise.
  float lod = 2.8 + max(log2(dist / 70.0), 0.0);
  vec4 macro = textureLod(detailTexture, world.xz * 0.0137 + vec2(0.37, 0.71), lod);
  float hBlend = smoothstep(shape.x, shape.y, world.y + (macro.r - 0.5) * 6.0);
  vec3 albedo = mix(lowColor.rgb, highColor.rgb, hBlend);
  float fd = u_fogDensity * dist;
  float fog = exp(-fd * fd);
  float wear = 1.0 - a_color.a;
  float slope = 1.0 - n.y;
  // The strata's phase: linear across a triangle, so it interpolates as the height would.
  v_ground = vec4(world.xz * 0.21, world.y * 0.45 + macro.r * 1.7, wear);
#ifdef FAR
  // The detail's mean in place of the detail: patches, rock and track by vertex.
  albedo = mix(albedo, patchColor.rgb, smoothstep(0.5, 0.62, macro.a) * shape.z);
  float rock = smoothstep(shape.w, shape.w + 0.12, slope);
  albedo = mix(albedo, trackColor.rgb, smoothstep(0.1, 0.6, wear * (1.0 - rock)));
  float grain = 0.0;
#ifdef GRAIN
  grain = 1.0 - smoothstep(detailFade.x, detailFade.y, dist);  // the grain fades as the detail does
#endif
  v_macro = vec3(rock, max(dot(n, -u_sunDir), 0.0), grain);
#else
  // Detail fades with distance, where it would only shimmer.
  float near = 1.0 - smoothstep(detailFade.x, detailFade.y, dist);
  // The fine detail's edges as ramps: the offsets here, the detail's share at the pixels.
  v_macro = vec3((macro.a - 0.625) / 0.12, near, (slope - 0.06 - shape.w) / 0.12);
  v_normal = n;
#endif
  v_albedo = albedo;
  v_tone = (0.92 + 0.16 * macro.a) * u_instanceTint.rgb * fog;
  v_fogAdd = u_fogColor * (1.0 - fog);
#ifdef SHADOWS
  // Lifted a little along the normal so that the ground does not shadow itself.
  v_shadow.xyz = (u_shadowMatrix * vec4(world.xyz + n * 0.05, 1.0)).xyz * 0.5 + 0.5;
  v_shadow.w = smoothstep(0.8, 1.0, length(world.xz - u_shadowParams.zw) / u_shadowRadius);
#endif
  gl_Position = u_viewProj * world;
}
