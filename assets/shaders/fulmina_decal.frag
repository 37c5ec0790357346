// Scorch mark: a noisy burnt disc projected along the ground's normal onto whatever the depth
// buffer holds under each pixel (ground, a slope, a rock), within a thin slab across it. The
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
uniform vec4 _GroundNormal;   // xyz the normal, w half the slab's thickness
uniform vec4 _GroundTangent;  // xyz an axis in the ground's plane
uniform mat4 _Camera2World;
uniform sampler2D _BurnNoise;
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
  // Only surfaces near the burn's ground take it: not the far slope behind, not a car roof.
  vec3 normal = _GroundNormal.xyz, tangent = _GroundTangent.xyz;
  float slab = _GroundNormal.w;
  float across = dot(rel3, normal);
  if (abs(across) > slab) discard;
  vec2 rel = vec2(dot(rel3, tangent), dot(rel3, cross(tangent, normal)));
  float dist2 = dot(rel, rel);
  if (dist2 >= _RadiusSqrWS) discard;
  float dist = sqrt(dist2);

  // Ragged edge and mottled inside from the shared noise's three octaves, summed once over the
  // board into a small texture: one lookup per pixel.
  float soft = max(_EdgeSoftness * max(_DisplacementWS, 0.05) * 0.5, 1e-3);
  float n = textureLod(_BurnNoise, rel / radius * 0.5 + 0.5, 0.0).r;
  float edgeRadius = max(_InnerRadiusWS, 0.0) + _DisplacementWS * n;
  float mask = 1.0 - smoothstep(edgeRadius - soft, edgeRadius + soft, dist);
  mask *= 1.0 - smoothstep(slab * 0.6, slab, abs(across));
  if (mask <= 0.001) discard;
  float burn = clamp(dist / max(edgeRadius, 1e-3), 0.0, 1.0);
  vec3 charred = mix(vec3(0.015, 0.012, 0.01), vec3(0.16, 0.11, 0.07), burn * burn * (0.6 + 0.8 * n));
  charred *= clamp(u_ambient + u_sunColor * 0.5, 0.0, 1.5);
  float fd = u_fogDensity * t;
  charred = mix(u_fogColor, charred, exp(-fd * fd));
  fragColor = vec4(charred, mask * _Opacity * (0.75 + 0.25 * (1.0 - burn)));
}
