// Scorch mark: a noisy burnt disc projected straight down onto whatever the depth buffer holds
// under each pixel (ground, a slope, a rock), within a slab around the decal's centre. The
// surface comes from the depth, so whatever stands in front of the burn simply shows.
in vec3 v_worldPos;

uniform float _RadiusSqrWS;
uniform float _EdgeSoftness;
uniform float _NoiseScale;
uniform float _Opacity;
uniform float _InnerRadiusWS;
uniform float _DisplacementWS;
uniform float _NoiseAmplitudeFactor;
uniform float _NoiseFrequencyFactor;
uniform vec4 _PositionWS_RadiusWS;
uniform vec4 _UvScaleBias;
uniform mat4 _Camera2World;
uniform highp sampler3D _NoiseVolume;
uniform highp sampler2D _CameraDepthTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;

uniform vec3 u_fogColor;
uniform float u_fogDensity;
uniform vec3 u_ambient;
uniform vec3 u_sunColor;

out vec4 fragColor;

float DecodeNoise(vec4 c) { return dot(c, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }
float EyeDepth(float d) { return 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w); }

void main() {
  vec3 eye = _Camera2World[3].xyz;
  vec3 centre = _PositionWS_RadiusWS.xyz;
  float radius = max(_PositionWS_RadiusWS.w, 1e-4);
  float raw = texture(_CameraDepthTexture, gl_FragCoord.xy * _ScreenParams.zw).r;
  if (raw >= 1.0) discard;  // sky
  vec3 dir = normalize(v_worldPos - eye);
  vec3 forward = normalize(_Camera2World[2].xyz);
  float t = EyeDepth(raw) / max(dot(dir, forward), 1e-4);
  vec3 hit = eye + dir * t;
  vec3 rel3 = hit - centre;
  // Only surfaces near the burn's height take it: not the far slope behind, not a car roof.
  float slab = max(radius * 0.5, 0.5);
  if (abs(rel3.y) > slab) discard;
  vec2 rel = rel3.xz;
  float dist2 = dot(rel, rel);
  if (dist2 >= _RadiusSqrWS) discard;
  float dist = sqrt(dist2);

  // Ragged edge and mottled inside from three octaves of the shared noise. Well inside the
  // ragged band only the mottle needs it, and the coarsest octave with the others' mean serves:
  // most of a burn's pixels then take one lookup instead of three.
  vec3 base = vec3(rel / radius * 0.5 * _UvScaleBias.x + _UvScaleBias.y, 0.5 + _NoiseScale);
  float soft = max(_EdgeSoftness * max(_DisplacementWS, 0.05) * 0.5, 1e-3);
  float n = DecodeNoise(textureLod(_NoiseVolume, base, 0.0));
  float amp = _NoiseAmplitudeFactor, freq = _NoiseFrequencyFactor, total = 1.0;
  bool band = dist > max(_InnerRadiusWS, 0.0) - soft;
  for (int i = 1; i < 3; ++i) {
    n += amp * (band ? DecodeNoise(textureLod(_NoiseVolume, base * freq, 0.0)) : 0.5);
    total += amp;
    amp *= _NoiseAmplitudeFactor;
    freq *= _NoiseFrequencyFactor;
  }
  n /= max(total, 1e-4);
  float edgeRadius = max(_InnerRadiusWS, 0.0) + _DisplacementWS * n;
  float mask = 1.0 - smoothstep(edgeRadius - soft, edgeRadius + soft, dist);
  mask *= 1.0 - smoothstep(slab * 0.6, slab, abs(rel3.y));
  if (mask <= 0.001) discard;
  float burn = clamp(dist / max(edgeRadius, 1e-3), 0.0, 1.0);
  vec3 charred = mix(vec3(0.015, 0.012, 0.01), vec3(0.16, 0.11, 0.07), burn * burn * (0.6 + 0.8 * n));
  charred *= clamp(u_ambient + u_sunColor * 0.5, 0.0, 1.5);
  float fd = u_fogDensity * t;
  charred = mix(u_fogColor, charred, exp(-fd * fd));
  fragColor = vec4(charred, mask * _Opacity * (0.75 + 0.25 * (1.0 - burn)));
}
