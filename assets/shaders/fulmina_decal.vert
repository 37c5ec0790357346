// Scorch-mark board: the screen rectangle of the burn's slab; the fragment finds the ground under
// each pixel.
layout(location = 0) in vec3 a_position;

uniform mat4 u_viewProj;
uniform vec4 _PositionWS_RadiusWS;
uniform vec4 _GroundNormal;   // xyz the normal, w half the slab's thickness
uniform vec4 _GroundTangent;  // xyz an axis in the ground's plane

out vec3 v_worldPos;

// Only the board's outline matters. Every vertex moves to the corner of its quadrant: the one
// cell that straddles the middle then spans the whole board and all others collapse to lines,
// which the rasteriser drops before any pixel (thousands of tiny triangles cost more than the
// pixels they cover).
vec2 BoardCorner(vec2 p) { return vec2(p.x < 0.0 ? -1.0 : 1.0, p.y < 0.0 ? -1.0 : 1.0); }

void main() {
  vec2 corner = BoardCorner(a_position.xy);
  vec3 centre = _PositionWS_RadiusWS.xyz;
  float radius = max(_PositionWS_RadiusWS.w, 1e-4);
  // The burn takes only surfaces in a thin slab across the ground's normal (the fragment's
  // test), so the screen rectangle of that box is all it can cover: far less than the sphere's
  // square when the ground is seen at a slant. With a corner at or behind the near plane, the
  // whole view.
  vec3 n = _GroundNormal.xyz, t = _GroundTangent.xyz, b = cross(t, n);
  float slab = _GroundNormal.w;
  vec2 lo = vec2(1.0), hi = vec2(-1.0);
  bool wholeView = false;
  for (int k = 0; k < 8; ++k) {
    vec3 side = vec3((k & 1) == 0 ? -1.0 : 1.0, (k & 2) == 0 ? -1.0 : 1.0, (k & 4) == 0 ? -1.0 : 1.0);
    vec3 p = centre + t * (side.x * radius) + n * (side.y * slab) + b * (side.z * radius);
    vec4 clip = u_viewProj * vec4(p, 1.0);
    if (clip.w <= 1e-4 || clip.z < -clip.w) {
      wholeView = true;
    } else {
      lo = min(lo, clip.xy / clip.w);
      hi = max(hi, clip.xy / clip.w);
    }
  }
  vec2 ndc = wholeView ? corner : clamp(vec2(corner.x < 0.0 ? lo.x : hi.x, corner.y < 0.0 ? lo.y : hi.y), -1.0, 1.0);
  // On the near plane: the fragment marches from the eye and finds the surface in the depth.
  vec4 clipPos = vec4(ndc, -1.0, 1.0);
  vec4 world = inverse(u_viewProj) * clipPos;
  v_worldPos = world.xyz / world.w;
  gl_Position = clipPos;
}
