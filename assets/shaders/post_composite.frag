// The scene to the output image, scaled to its size on the way: edge smoothing across the scene's
// texels, the bloom added, a tone curve that leaves colours below 0.75 alone and rolls brighter
// ones off towards white, and a light grade (a little more colour, a soft vignette).
// FXAA: the five-tap version with four more taps on an edge. EDGE_AA: the edge and its direction
// come from the screen derivatives of the one tap every pixel takes, and only an edge pays for two
// more taps along it.
uniform sampler2D u_scene;
uniform sampler2D u_bloom;
uniform vec2 u_sceneTexel;   // one texel of the scene
uniform vec2 u_outSize;      // output pixels
uniform float u_bloomStrength;
out vec4 fragColor;

float Luma(vec3 c) { return dot(min(c, vec3(1.0)), vec3(0.299, 0.587, 0.114)); }

vec3 ToneMap(vec3 c) {
  vec3 over = max(c - 0.75, 0.0);
  return min(c, vec3(0.75)) + 0.25 * (1.0 - exp(-over * 4.0));
}

vec3 Grade(vec3 c, vec2 uv) {
  float l = dot(c, vec3(0.299, 0.587, 0.114));
  c = max(mix(vec3(l), c, 1.08), 0.0);
  vec2 d = uv - 0.5;
  return c * (1.0 - 0.22 * dot(d, d));
}

void main() {
  vec2 uv = gl_FragCoord.xy / u_outSize;
  vec3 rgbM = texture(u_scene, uv).rgb;
  vec3 color = rgbM;
#ifdef FXAA
  vec2 t = u_sceneTexel;
  float nw = Luma(texture(u_scene, uv + vec2(-0.5, -0.5) * t).rgb);
  float ne = Luma(texture(u_scene, uv + vec2(0.5, -0.5) * t).rgb);
  float sw = Luma(texture(u_scene, uv + vec2(-0.5, 0.5) * t).rgb);
  float se = Luma(texture(u_scene, uv + vec2(0.5, 0.5) * t).rgb);
  float m = Luma(rgbM);
  float lo = min(m, min(min(nw, ne), min(sw, se))), hi = max(m, max(max(nw, ne), max(sw, se)));
  // Flat areas keep their pixel: most of the screen pays for five taps only.
  if (hi - lo > max(0.05, hi * 0.125)) {
    vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), -8.0, 8.0) * t;
    vec3 a = 0.5 * (texture(u_scene, uv - dir / 6.0).rgb + texture(u_scene, uv + dir / 6.0).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(u_scene, uv - dir * 0.5).rgb + texture(u_scene, uv + dir * 0.5).rgb);
    float lb = Luma(b);
    color = (lb < lo || lb > hi) ? a : b;
  }
#endif
#ifdef EDGE_AA
  float m = Luma(rgbM);
  vec2 g = vec2(dFdx(m), dFdy(m));
  float contrast = max(abs(g.x), abs(g.y));
  if (contrast > max(0.04, m * 0.125)) {
    // Along the edge: across the gradient.
    vec2 dir = vec2(-g.y, g.x);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + max(m * 0.125, 1.0 / 128.0)), -4.0, 4.0) * u_sceneTexel;
    color = 0.5 * (texture(u_scene, uv - dir * 0.25).rgb + texture(u_scene, uv + dir * 0.25).rgb);
  }
#endif
  color += texture(u_bloom, uv).rgb * u_bloomStrength;
  fragColor = vec4(Grade(ToneMap(color), uv), 1.0);
}
