// The scene to the output image, scaled to its size on the way: edge smoothing across the scene's
// texels, the bloom added, a tone curve that leaves colours below 0.75 alone and rolls brighter
// ones off towards white, and a light grade (a little more colour, a soft vignette). Finishing at
// the scene's size and copying up costs more: a software renderer pays a filtered copy's pixel
// about as dearly as this pass's.
// FXAA: the five-tap version with four more taps on an edge. EDGE_AA: no tap beyond the one every
// pixel takes; the screen derivatives of that tap give each pixel its neighbours inside its 2x2
// block, and an edge there is blended across. (A software renderer runs both sides of a branch,
// so a tap taken only on edges would cost every pixel: each tap is a good share of this pass.)
#ifdef GL_ES
#define NOPERSPECTIVE
#else
#define NOPERSPECTIVE noperspective
#endif
NOPERSPECTIVE in vec2 v_uv;
uniform sampler2D u_scene;
uniform sampler2D u_bloom;
uniform vec2 u_sceneTexel;   // one texel of the scene
uniform float u_bloomStrength;
out vec4 fragColor;

float Luma(vec3 c) { return dot(min(c, vec3(1.0)), vec3(0.299, 0.587, 0.114)); }

// A rational roll-off (cheaper than an exponential on a software renderer), with the same slope 1
// where it starts.
vec3 ToneMap(vec3 c) {
  vec3 over = max(c - 0.75, 0.0);
  return min(c, vec3(0.75)) + over / (1.0 + over * 4.0);
}

vec3 Grade(vec3 c, vec2 uv) {
  float l = dot(c, vec3(0.299, 0.587, 0.114));
  c = max(mix(vec3(l), c, 1.08), 0.0);
  vec2 d = uv - 0.5;
  return c * (1.0 - 0.22 * dot(d, d));
}

void main() {
  vec2 uv = v_uv;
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
  // Each pixel's partner across its 2x2 block comes from the screen derivatives of the one tap:
  // the pixel plus or minus the difference. Where that difference is an edge, the pixel moves
  // half-way to its partner, so edges inside a block soften without a second tap. The edge test
  // takes the derivatives of the brightness alone (one value, not three).
  vec3 dx = dFdx(rgbM), dy = dFdy(rgbM);
  vec2 side = step(0.5, fract(gl_FragCoord.xy * 0.5)) * -2.0 + 1.0;  // +1 left/lower, -1 right/upper
  float m = Luma(rgbM);
  vec2 w = step(max(0.04, m * 0.125), abs(vec2(dFdx(m), dFdy(m)))) * 0.25 * side;
  color = rgbM + w.x * dx + w.y * dy;
#endif
  color += texture(u_bloom, uv).rgb * u_bloomStrength;
  fragColor = vec4(Grade(ToneMap(color), uv), 1.0);
}
