// The ground's material: a base that changes with height, patches of a second ground, rock on the
// slopes, a worn track where the vertex alpha says so, and detail (colour and normal) from a tiling
// noise texture. Lit like the rest: sun with shadow, ambient, fog. The slow terms come from the
// vertices. FAR, for chunks wholly beyond the detail's reach, has no detail to fetch (there it
// would only read the texture's mean) and leaves the pixels the strata and the shadow. FAR with
// GRAIN is the near ground of the cheap levels: that, and the detail's grain from one read.
in vec4 v_ground;  // xy: the detail's coordinates, z: the strata's phase, w: wear of the track
in vec3 v_albedo;
in vec3 v_tone;
in vec3 v_fogAdd;
in vec3 v_macro;  // see the vertex shader
#ifndef FAR
in vec3 v_normal;
#endif

uniform vec3 u_ambient;
uniform vec3 u_sunDir;
uniform vec3 u_sunColor;
#ifdef SHADOWS
uniform sampler2DShadow u_shadowMap;
uniform vec4 u_shadowParams;
in vec4 v_shadow;  // the point in the shadow map, and how far it is into the map's faded rim
#endif

uniform sampler2D detailTexture;
uniform vec4 patchColor;   // the second ground, in patches
uniform vec4 rockColor;    // on the slopes
uniform vec4 trackColor;   // the worn route
uniform vec4 shape;        // x, y: heights from low to high; z: patch share 0..1; w: rock slope

out vec4 fragColor;

// The map's coordinates come from the vertices (the light's projection is affine, so they
// interpolate exactly): a pixel pays for its compares only, and no branch guards them (a software
// renderer would run both sides of one).
float SunShadow() {
#ifdef SHADOWS
  vec3 p = v_shadow.xyz;
#ifdef SOFT_SHADOWS
  float t = u_shadowParams.y * 0.75;
  float s = (texture(u_shadowMap, p + vec3(-t, -t, 0.0)) + texture(u_shadowMap, p + vec3(t, -t, 0.0)) +
             texture(u_shadowMap, p + vec3(-t, t, 0.0)) + texture(u_shadowMap, p + vec3(t, t, 0.0))) * 0.25;
#elif defined(SHADOW_PAIR)
  // Two compares skewed across the texel grid: every edge direction gets a ramp of more than one
  // texel, so a small map's stair-steps blur out at half the cost of four.
  vec2 t = u_shadowParams.y * vec2(0.7, 0.3);
  float s = (texture(u_shadowMap, p + vec3(-t, 0.0)) + texture(u_shadowMap, p + vec3(t, 0.0))) * 0.5;
#else
  float s = texture(u_shadowMap, p);
#endif
  // Outside the map (or past its far end) the sun is not blocked.
  bvec4 out4 = bvec4(p.x <= 0.0, p.y <= 0.0, p.x >= 1.0, p.y >= 1.0);
  float outside = (any(out4) || p.z >= 1.0) ? 1.0 : v_shadow.w;
  return mix(s, 1.0, outside);
#else
  return 1.0;
#endif
}

void main() {
  // Strata across the rock face.
  float strata = 0.85 + 0.3 * fract(v_ground.z);
#ifdef FAR
  vec3 albedo = mix(v_albedo, rockColor.rgb * strata, v_macro.x);
#ifdef GRAIN
  // The near ground at the cheap levels: the far material with the detail's grain, one read of a
  // fixed level (no level of detail worked out per pixel; the grain fades out before it would
  // shimmer).
  albedo *= mix(1.0, 0.84 + 0.32 * textureLod(detailTexture, v_ground.xy, 1.0).r, v_macro.z * 0.9 + 0.1);
#endif
  float sun = v_macro.y;
  sun *= SunShadow();
#else
  vec4 fine = texture(detailTexture, v_ground.xy);
  float near = v_macro.y;
  // The edges of the patches, the rock and the track are straight ramps across the detail's
  // noise, their offsets from the vertices: the noise already softens them, and a smooth step at
  // each costs every pixel more.
  float patches = clamp(v_macro.x + fine.a * 2.08, 0.0, 1.0) * shape.z;
  vec3 albedo = mix(v_albedo, patchColor.rgb, patches);
  float rock = clamp(v_macro.z + fine.r, 0.0, 1.0);
  albedo = mix(albedo, rockColor.rgb * strata, rock);
  float wear = v_ground.w * (1.0 - rock);
  albedo = mix(albedo, trackColor.rgb * (0.9 + 0.2 * fine.a), clamp(wear * 2.0 + fine.r * 0.8 - 0.6, 0.0, 1.0));
  albedo *= 1.0 + (fine.r - 0.5) * (0.32 * (near * 0.9 + 0.1));
  // Detail normal from the noise slope, up close only; lit as if normalised, without the
  // normalising of the vertex normal first (the grid's normals change slowly).
  vec3 dn = v_normal + vec3(fine.g - 0.5, 0.0, fine.b - 0.5) * (1.2 * near * (0.5 + rock));
  float sun = max(dot(dn, -u_sunDir), 0.0) * inversesqrt(dot(dn, dn));
  sun *= SunShadow();
#endif
  fragColor = vec4(albedo * v_tone * (u_ambient + u_sunColor * sun) + v_fogAdd, 1.0);
}
