// Fireball: ray-marches a noise-displaced base shape inside the sphere of radius R, colours it
// from the baked gradient (deep inside = the gradient's end) and lights it by the sun if asked.
// The march ends at the scene depth under the pixel and fades just before it, so ground through
// the ball cuts it softly. The quality level's step budget spreads over the chord of the sphere.
in vec3 v_worldPos;

uniform float _SkinThickness;
uniform float _RadiusSqrWS;
uniform float _StepSizeWS;
uniform float _MaxNumSteps;
uniform float _EdgeSoftness;  // negated: inside the field is negative
uniform float _NoiseScale;
uniform float _Opacity;
uniform float _InnerRadiusWS;
uniform float _DisplacementWS;
uniform float _NoiseAmplitudeFactor;
uniform float _NoiseFrequencyFactor;
uniform vec4 _Scale;
uniform vec4 _NoiseAnimationSpeed;
uniform vec4 _PositionWS_RadiusWS;
uniform vec4 _UvScaleBias;
uniform vec4 _SunLightDir;
uniform float _LightingDensity;
uniform float _Time;
uniform mat4 _Camera2World;
uniform mat4 _World2Local;
uniform sampler2D _GradientTex;
uniform highp sampler3D _NoiseVolume;
uniform float _StepBudget;
uniform highp sampler2D _CameraDepthTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ScreenParams;
uniform vec2 _ScreenShift;  // where the pass starts in its target

uniform vec3 u_fogColor;
uniform float u_fogDensity;
uniform vec3 u_sunColor;
uniform vec3 u_ambient;

out vec4 fragColor;

const int kMaxSteps = 128;
const int kHullOctaves = 2;
const int kOctaves = 4;  // the look is made of four octaves...
// ...of which the quality level's variant samples this many per step. A fixed count, not a
// uniform: a march whose loop bounds are known unrolls, and skipped octaves cost nothing.
#if defined(NOISE_OCTAVES_2)
const int kSampledOctaves = 2;
#elif defined(NOISE_OCTAVES_3)
const int kSampledOctaves = 3;
#else
const int kSampledOctaves = 4;
#endif

float DecodeNoise(vec4 c) { return dot(c, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }

// Distance-like measure of the base shape: below `inner` is inside.
float ShapeMeasure(vec3 p, float inner) {
#if defined(USE_CONE)
  return max(length(p.xz) * 1.25 + 0.6 * p.y, -p.y * 1.8);
#elif defined(USE_CYLINDER)
  return max(length(p.xz) * 1.25, abs(p.y) * 1.5);
#elif defined(USE_TORUS)
  vec2 q = vec2(length(p.xz) - 0.6 * inner, p.y);
  return length(q) / 0.4;
#elif defined(USE_BOX)
  vec3 a = abs(p);
  return max(a.x, max(a.y, a.z)) * 1.6;
#else
  return length(p);
#endif
}

vec3 ToShapeSpace(vec3 rel) {
#ifdef DISABLE_AXIS_ALIGNED
  return (_World2Local * vec4(rel, 0.0)).xyz;
#else
  return rel;
#endif
}

// Per pixel, not per step: the octaves' weights and drifts.
float gTotal, gHullShare, gDetailReach, gSoftness;
vec3 gDrift[kOctaves];

void SetUpOctaves() {
  float total = 0.0, amp = 1.0, hullWeight = 0.0;
  for (int i = 0; i < kOctaves; ++i) {
    // Octaves the level leaves out still count in the total, as their mean (below).
    total += amp;
    if (i < kHullOctaves) hullWeight += amp;
    amp *= _NoiseAmplitudeFactor;
    gDrift[i] = _NoiseAnimationSpeed.xyz * (_Time * _NoiseScale * float(i + 1)) + vec3(0.37, 0.11, 0.73) * float(i);
  }
  gTotal = max(total, 1e-4);
  gHullShare = hullWeight / gTotal;
  // The most the finer octaves can still move the surface.
  gDetailReach = _DisplacementWS * (1.0 - gHullShare);
}

float Octave(vec3 base, int i, float freq) {
  float n = DecodeNoise(textureLod(_NoiseVolume, base * freq + gDrift[i], 0.0));
  // The volume's values gather round the middle; spread them so the surface boils.
  return clamp((n - 0.5) * 2.5 + 0.5, 0.0, 1.0);
}

// Signed field: negative inside the displaced surface. `bump` is the displacement in 0..1
// (high: pushed out, cooler), `depthInside` how far below the surface the point lies, 0..1.
float Field(vec3 rel, float radius, float inner, out float bump, out float depthInside) {
  vec3 p = ToShapeSpace(rel);
  vec3 base = (p / radius) * 0.3 * _UvScaleBias.x + _UvScaleBias.y;
  float amp = 1.0, freq = 1.0, hull = 0.0;
  for (int i = 0; i < kHullOctaves; ++i) {
    hull += amp * Octave(base, i, freq);
    amp *= _NoiseAmplitudeFactor;
    freq *= _NoiseFrequencyFactor;
  }
  float measure = ShapeMeasure(p, inner);
  bump = hull / gTotal;
  float f = measure - inner - _DisplacementWS * bump;
  // The finer octaves only matter near the surface: further out they cannot reach it, deeper in
  // the ball is opaque and at its hottest colour whatever they add.
  if (f < _SkinThickness * _DisplacementWS + gDetailReach && f > -(gSoftness + gDetailReach)) {
    float detail = 0.0;
    for (int i = kHullOctaves; i < kSampledOctaves; ++i) {
      detail += amp * Octave(base, i, freq);
      amp *= _NoiseAmplitudeFactor;
      freq *= _NoiseFrequencyFactor;
    }
    for (int i = kSampledOctaves; i < kOctaves; ++i) {
      detail += amp * 0.5;
      amp *= _NoiseAmplitudeFactor;
    }
    bump += detail / gTotal;
    f -= _DisplacementWS * detail / gTotal;
  } else if (f <= 0.0) {
    bump += 0.5 * (1.0 - gHullShare);  // the finer octaves' mean
  }
  depthInside = clamp(-f / max(inner * 0.5, 1e-3), 0.0, 1.0);
  return f;
}

// The hull alone: enough for the light probe towards the sun.
float HullField(vec3 rel, float radius, float inner) {
  vec3 p = ToShapeSpace(rel);
  vec3 base = (p / radius) * 0.3 * _UvScaleBias.x + _UvScaleBias.y;
  float amp = 1.0, freq = 1.0, hull = 0.0;
  for (int i = 0; i < kHullOctaves; ++i) {
    hull += amp * Octave(base, i, freq);
    amp *= _NoiseAmplitudeFactor;
    freq *= _NoiseFrequencyFactor;
  }
  return ShapeMeasure(p, inner) - inner - _DisplacementWS * hull / gTotal;
}

float EyeDepth(float d) { return 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w); }

void main() {
  vec3 eye = _Camera2World[3].xyz;
  vec3 centre = _PositionWS_RadiusWS.xyz;
  float radius = max(_PositionWS_RadiusWS.w, 1e-4);
  float inner = max(_InnerRadiusWS, radius * 0.05);
  vec3 dir = normalize(v_worldPos - eye);
  vec3 oc = eye - centre;
  float b = dot(oc, dir);
  float c = dot(oc, oc) - _RadiusSqrWS;
  float disc = b * b - c;
  if (disc <= 0.0) discard;
  float s = sqrt(disc);
  float tEnter = max(-b - s, 0.0);
  float tExit = -b + s;
  // Along this ray the scene ends here.
  vec3 forward = normalize(_Camera2World[2].xyz);
  float sceneDepth = EyeDepth(texture(_CameraDepthTexture, (gl_FragCoord.xy - _ScreenShift) * _ScreenParams.zw).r);
  float tScene = sceneDepth / max(dot(dir, forward), 1e-4);
  tExit = min(tExit, tScene);
  if (tExit <= tEnter) discard;

  int steps = int(clamp(min(_MaxNumSteps, _StepBudget > 0.0 ? _StepBudget : _MaxNumSteps), 1.0, float(kMaxSteps)));
  // Fewer steps than asked stretch over the whole chord rather than stopping short.
  float stepLen = max(max(_StepSizeWS, radius / float(kMaxSteps)), (tExit - tEnter) / float(steps));
  // Jitter the start per pixel so the steps do not show as rings.
  float jitter = fract(sin(dot(gl_FragCoord.xy - _ScreenShift, vec2(12.9898, 78.233))) * 43758.5453);
  float t = tEnter + stepLen * jitter;
  float opaquePerMetre = 16.0 / radius;
  // The colour comes from the first few tenths of a metre under the surface, where the ball turns
  // opaque: steps there never grow past an optical depth of 2, however few the budget allows, so
  // the skin looks the same at every budget. Those few steps are on top of it.
  float skinStep = min(stepLen, 2.0 / opaquePerMetre);
  const int kSkinSteps = 4;
  float softness = max(_DisplacementWS * 0.5, 1e-3);
  gSoftness = softness / max(-_EdgeSoftness, 0.05);
  SetUpOctaves();
  float sceneSoftness = max(radius * 0.15, 1e-3);
  vec4 acc = vec4(0.0);
  float firstHit = -1.0;
  float tPrev = t, fPrev = 0.0;
  for (int i = 0; i < kMaxSteps; ++i) {
    if (i >= steps + kSkinSteps || t > tExit || acc.a > 0.94) break;
    vec3 rel = eye + dir * t - centre;
    float bump, depthInside;
    float f = Field(rel, radius, inner, bump, depthInside);
    if (f < 0.0 && firstHit < 0.0 && fPrev > 0.0 && t - tPrev > skinStep) {
      // A long stride overshot the surface: the skin starts where the surface lies between the
      // two samples (the field is close to linear there), and is sampled from there, not from
      // wherever the stride happened to land, deeper and hotter.
      firstHit = tPrev + (t - tPrev) * (fPrev / (fPrev - f));
      t = firstHit + skinStep * (0.25 + 0.5 * jitter);
      continue;
    }
    if (f < 0.0) {
      if (firstHit < 0.0) firstHit = t;
      float segment = skinStep;
      float edge = clamp(f * _EdgeSoftness / softness, 0.0, 1.0);
      // Hot in the valleys and deep inside, cooler smoke on the pushed-out billows.
      float heat = clamp(1.15 - bump * 1.3 + depthInside * 0.9, 0.0, 1.0);
      vec4 col = textureLod(_GradientTex, vec2(1.0 - heat, 0.5), 0.0);
      float nearScene = clamp((tScene - t) / sceneSoftness, 0.0, 1.0);
      float a = (1.0 - exp(-opaquePerMetre * segment * edge)) * col.a * nearScene;
#ifdef ENABLE_LIGHTING
#ifdef ENABLE_SELF_SHADOW
      // Smoke towards the sun shades what lies behind it; the hot core glows regardless.
      float towards = HullField(rel - _SunLightDir.xyz * _DisplacementWS, radius, inner);
      float shade = exp(-_LightingDensity * max(-towards, 0.0) / softness);
#else
      // Without the probe: the side facing the sun and the pushed-out billows catch the light.
      float facing = dot(rel, -_SunLightDir.xyz) / radius;
      float shade = clamp(0.5 + 0.5 * facing + (bump - 0.5) * _LightingDensity, 0.0, 1.0);
#endif
      vec3 litColour = col.rgb * (u_ambient + u_sunColor * (0.35 + 0.65 * shade));
      col.rgb = mix(litColour, col.rgb, heat);
#endif
      acc.rgb += (1.0 - acc.a) * a * col.rgb;
      acc.a += (1.0 - acc.a) * a;
      t += skinStep;
    } else {
      // Outside the surface the field is about the distance to it: stride through empty space.
      tPrev = t, fPrev = f;
      t += max(stepLen, f * 0.8);
    }
  }
  if (acc.a <= 0.001) discard;
  vec3 colour = acc.rgb / acc.a;
  float fd = u_fogDensity * (firstHit > 0.0 ? firstHit : tEnter);
  colour = mix(u_fogColor, colour, exp(-fd * fd));
  fragColor = vec4(colour, clamp(acc.a * _Opacity, 0.0, 1.0));
}
