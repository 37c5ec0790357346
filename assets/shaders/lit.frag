// Flat-shaded low-poly lighting: one directional sun, a few point lights, ambient, fog.
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in float v_fog;

uniform vec4 tint;
uniform vec4 u_instanceTint;
uniform vec3 u_cameraPos;
uniform vec3 u_ambient;
uniform vec3 u_sunDir;
uniform vec3 u_sunColor;
uniform int u_pointCount;
uniform vec3 u_pointPos[4];
uniform vec3 u_pointColor[4];
uniform float u_pointRange[4];
uniform vec3 u_fogColor;
#ifdef SHADOWS
uniform sampler2DShadow u_shadowMap;
uniform mat4 u_shadowMatrix;
uniform vec4 u_shadowParams;  // on, texel size, centre x and z of the map
in vec4 v_shadow;
#endif
#ifdef TEXTURED
uniform sampler2D mainTexture;
uniform vec2 textureScale;
#endif

out vec4 fragColor;

// Share of the sun that reaches this point: filtered compares (one, a pair or four), fading out at
// the rim of the map so its end never shows as a line. No branch guards the lookups (a software
// renderer would run both sides of one).
float SunShadow(vec3 n) {
#ifdef SHADOWS
  // Lifted 5 cm along the normal so that a surface does not shadow itself (the map's coordinates
  // are half the light's clip space); 10 cm for the pair, whose taps reach a coarse map's texel
  // away onto the surface's own depth.
#ifdef SHADOW_PAIR
  vec3 p = v_shadow.xyz + mat3(u_shadowMatrix) * n * 0.05;
#else
  vec3 p = v_shadow.xyz + mat3(u_shadowMatrix) * n * 0.025;
#endif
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
  vec3 toEye = u_cameraPos - v_worldPos;
#ifdef SMOOTH
  vec3 n = normalize(v_normal);
#else
  // Face normal from screen-space derivatives: the faceted look without duplicated vertices.
  vec3 n = normalize(cross(dFdy(v_worldPos), dFdx(v_worldPos)));
#endif
  if (dot(n, toEye) < 0.0) n = -n;
  vec4 albedo = v_color * tint * u_instanceTint;
#ifdef TEXTURED
  vec2 scale = textureScale;
  if (scale.x == 0.0 && scale.y == 0.0) scale = vec2(1.0);
  albedo *= texture(mainTexture, v_uv * scale);
#endif
  float sun = max(dot(n, -u_sunDir), 0.0) * SunShadow(n);
  vec3 light = u_ambient + u_sunColor * sun;
#ifdef POINT_LIGHTS
  // Compiled in only on frames with point lights: a software renderer runs the loop's body for
  // every pixel even when the count says none.
  for (int i = 0; i < 4; ++i) {
    if (i >= u_pointCount) break;
    vec3 d = u_pointPos[i] - v_worldPos;
    float dist = length(d);
    float att = clamp(1.0 - dist / u_pointRange[i], 0.0, 1.0);
    light += u_pointColor[i] * att * att * max(dot(n, d / max(dist, 0.0001)), 0.0);
  }
#endif
  vec3 color = albedo.rgb * light;
  fragColor = vec4(mix(u_fogColor, color, v_fog), albedo.a);
}
