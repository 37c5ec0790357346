// The scene to the screen: edge smoothing (FXAA) across the scene's texels, the bloom added, and
// a tone curve that leaves colours below 0.75 alone and rolls brighter ones off towards white.
uniform sampler2D u_scene;
uniform sampler2D u_bloom;
uniform vec2 u_sceneTexel;   // one texel of the scene
uniform vec2 u_outSize;      // output pixels
uniform float u_bloomStrength;
uniform float u_fxaa;        // 1 on, 0 off
out vec4 fragColor;

float Luma(vec3 c) { return dot(min(c, vec3(1.0)), vec3(0.299, 0.587, 0.114)); }

vec3 ToneMap(vec3 c) {
  vec3 over = max(c - 0.75, 0.0);
  return min(c, vec3(0.75)) + 0.25 * (1.0 - exp(-over * 4.0));
}

void main() {
  vec2 uv = gl_FragCoord.xy / u_outSize;
  vec3 rgbM = texture(u_scene, uv).rgb;
  vec3 color = rgbM;
  if (u_fxaa > 0.5) {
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
  }
  color += texture(u_bloom, uv).rgb * u_bloomStrength;
  fragColor = vec4(ToneMap(color), 1.0);
}
