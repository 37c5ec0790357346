// The ground's material: a base that changes with height, patches of a second ground, rock on the
// slopes, a worn track where the vertex alpha says so, and detail (colour and normal) at two scales
// from a tiling noise texture. Lit like the rest: sun with shadow, ambient, fog.
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;

uniform vec4 u_instanceTint;
uniform vec3 u_cameraPos;
uniform vec3 u_ambient;
uniform vec3 u_sunDir;
uniform vec3 u_sunColor;
uniform vec3 u_fogColor;
uniform float u_fogDensity;
#ifdef SHADOWS
uniform sampler2DShadow u_shadowMap;
uniform mat4 u_shadowMatrix;
uniform vec4 u_shadowParams;
uniform float u_shadowRadius;
#endif

uniform sampler2D detailTexture;
uniform vec4 lowColor;     // the ground in the valleys
uniform vec4 highColor;    // on the tops
uniform vec4 patchColor;   // the second ground, in patches
uniform vec4 rockColor;    // on the slopes
uniform vec4 trackColor;   // the worn route
uniform vec4 shape;        // x, y: heights from low to high; z: patch share 0..1; w: rock slope

out vec4 fragColor;

float SunShadow(vec3 worldPos, vec3 n) {
#ifdef SHADOWS
  // Past the rim nothing shows: no lookup there (the lookups are what a software renderer pays for).
  float rim = smoothstep(0.8, 1.0, length(worldPos.xz - u_shadowParams.zw) / u_shadowRadius);
  if (rim >= 1.0) return 1.0;
  vec3 p = (u_shadowMatrix * vec4(worldPos + n * 0.05, 1.0)).xyz * 0.5 + 0.5;
  if (p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
#ifdef SOFT_SHADOWS
  float t = u_shadowParams.y * 0.75;
  float s = (texture(u_shadowMap, p + vec3(-t, -t, 0.0)) + texture(u_shadowMap, p + vec3(t, -t, 0.0)) +
             texture(u_shadowMap, p + vec3(-t, t, 0.0)) + texture(u_shadowMap, p + vec3(t, t, 0.0))) * 0.25;
#else
  float s = texture(u_shadowMap, p);
#endif
  return mix(s, 1.0, rim);
#else
  return 1.0;
#endif
}

void main() {
  vec3 toEye = u_cameraPos - v_worldPos;
  float dist = length(toEye);
  vec3 n = normalize(v_normal);
  vec4 fine = texture(detailTexture, v_worldPos.xz * 0.21);
  vec4 macro = texture(detailTexture, v_worldPos.xz * 0.0137 + vec2(0.37, 0.71));
  // Detail fades with distance, where it would only shimmer.
  float near = 1.0 - smoothstep(25.0, 90.0, dist);

  float slope = 1.0 - n.y;
  float hBlend = smoothstep(shape.x, shape.y, v_worldPos.y + (macro.r - 0.5) * 6.0);
  vec3 albedo = mix(lowColor.rgb, highColor.rgb, hBlend);
  float patches = smoothstep(0.5, 0.62, macro.a + (fine.a - 0.5) * 0.25) * shape.z;
  albedo = mix(albedo, patchColor.rgb, patches);
  float rock = smoothstep(shape.w, shape.w + 0.12, slope + (fine.r - 0.5) * 0.12);
  // Strata across the rock face.
  float strata = 0.85 + 0.3 * fract(v_worldPos.y * 0.45 + macro.r * 1.7);
  albedo = mix(albedo, rockColor.rgb * strata, rock);
  float wear = (1.0 - v_color.a) * (1.0 - rock);
  albedo = mix(albedo, trackColor.rgb * (0.9 + 0.2 * fine.a), smoothstep(0.1, 0.6, wear + (fine.r - 0.5) * 0.4));
  albedo *= mix(1.0, 0.84 + 0.32 * fine.r, near * 0.9 + 0.1);
  albedo *= 0.92 + 0.16 * macro.a;
  albedo *= u_instanceTint.rgb;

  // Detail normal from the noise slope, up close only.
  vec3 dn = normalize(n + vec3(fine.g - 0.5, 0.0, fine.b - 0.5) * (1.2 * near * (0.5 + rock)));
  float sun = max(dot(dn, -u_sunDir), 0.0);
#ifdef SHADOWS
  if (sun > 0.0) sun *= SunShadow(v_worldPos, n);
#endif
  vec3 color = albedo * (u_ambient + u_sunColor * sun);
  float fd = u_fogDensity * dist;
  fragColor = vec4(mix(u_fogColor, color, exp(-fd * fd)), 1.0);
}
