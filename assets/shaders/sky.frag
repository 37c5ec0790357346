// Sky: a gradient from the horizon (the fog's colour when fog is on, so the ground fades into it)
// up to the zenith, a sun disc with a glow, and soft clouds drifting on a plane high above.
// Every pixel of the visible sky runs this, so it keeps to one texture read, powers by squaring
// and no branch (a software renderer would run both sides of one).
in vec3 v_ray;
flat in vec3 v_horizon;
flat in vec3 v_zenith;
flat in vec3 v_sunTint;
flat in vec2 v_drift;
uniform vec3 u_sunDir;  // the way the light travels
uniform sampler2D u_clouds;
out vec4 fragColor;

void main() {
  vec3 d = v_ray * inversesqrt(dot(v_ray, v_ray));
  float h = d.y;
  float up = clamp(h * (1.0 / 0.6), 0.0, 1.0);
  vec3 sky = mix(v_horizon, v_zenith, up * up * (3.0 - 2.0 * up));
  float cosSun = max(-dot(d, u_sunDir), 0.0);
  float c2 = cosSun * cosSun, c4 = c2 * c2, c8 = c4 * c4, c16 = c8 * c8, c64 = c16 * c16;
  c64 *= c64;
  sky += v_sunTint * (c8 * 0.18 + c64 * 0.25);
#ifndef NO_CLOUDS
  // Clouds on a plane: two noises of one texel (one read), thinning towards the horizon. The read
  // names its level of detail, the finest: working it out per pixel and blending two levels made
  // the clouds most of the sky's cost, and where the plane's texels would crowd into a pixel
  // (low over the horizon) the clouds have already faded out.
  vec2 p = d.xz * (0.045 / max(h, 0.01)) + v_drift;
  vec4 n = textureLod(u_clouds, p, 0.0);
  float c = n.a * 0.6 + n.r * 0.4;
  float cover = smoothstep(0.5, 0.68, c) * smoothstep(0.02, 0.25, h);
  vec3 cloud = mix(v_horizon * 0.92, 0.75 + 0.25 * v_sunTint, 0.6 + 0.4 * c4);
  sky = mix(sky, cloud, cover * 0.85);
#endif
  float disc = smoothstep(0.9994, 0.9997, cosSun);
  fragColor = vec4(mix(sky, v_sunTint * 1.6, disc), 1.0);
}
