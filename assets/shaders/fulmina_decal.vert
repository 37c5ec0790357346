// Scorch-mark board: the screen outline of the burn's slab; the fragment finds the ground under
// each pixel.
layout(location = 0) in vec3 a_position;

uniform mat4 u_viewProj;
uniform vec4 _PositionWS_RadiusWS;
uniform vec4 _GroundNormal;   // xyz the normal, w half the slab's thickness
uniform vec4 _GroundTangent;  // xyz an axis in the ground's plane

out vec3 v_worldPos;

// Of the board's 20 x 20 cells only three in a row draw, their eight corners moved onto an
// octagon round the slab's outline on screen: the strip of three quads tiles it once. Any other
// vertex (a board of another size) takes the corner of its quadrant, the outline's rectangle.
const float kCells = 20.0;
const vec2 kFirstCorner = vec2(8.0, 9.0);  // the strip's lower left corner, in cells

void main() {
  vec2 cell = floor((a_position.xy * 0.5 + 0.5) * kCells + 0.5) - kFirstCorner;
  bool onStrip = cell.x >= 0.0 && cell.x <= 3.0 && cell.y >= 0.0 && cell.y <= 1.0;
  vec2 corner = vec2(a_position.x < 0.0 ? -1.0 : 1.0, a_position.y < 0.0 ? -1.0 : 1.0);
  vec3 centre = _PositionWS_RadiusWS.xyz;
  float radius = max(_PositionWS_RadiusWS.w, 1e-4);
  // The burn takes only surfaces in a thin slab across the ground's normal (the fragment's test):
  // the disc's rim at the slab's two faces bounds all it can cover, far less than the sphere's
  // square when the ground is seen at a slant. Its extent on screen along x, y and the two
  // diagonals gives the octagon. With a point at or behind the near plane, the whole view.
  vec3 n = _GroundNormal.xyz, t = _GroundTangent.xyz, b = cross(t, n);
  float slab = _GroundNormal.w;
  // Sixteen points round the rim, pushed out to lie on or outside the circle.
  const int kRim = 16;
  float rim = radius / cos(3.14159265 / float(kRim));
  vec4 lo = vec4(1e9), hi = vec4(-1e9);  // x, y, x + y, x - y
  bool wholeView = false;
  for (int k = 0; k < 2 * kRim; ++k) {
    float a = float(k / 2) * (6.28318531 / float(kRim));
    vec3 p = centre + (t * cos(a) + b * sin(a)) * rim + n * ((k & 1) == 0 ? -slab : slab);
    vec4 clip = u_viewProj * vec4(p, 1.0);
    if (clip.w <= 1e-4 || clip.z < -clip.w) {
      wholeView = true;
    } else {
      vec2 s = clip.xy / clip.w;
      vec4 e = vec4(s, s.x + s.y, s.x - s.y);
      lo = min(lo, e);
      hi = max(hi, e);
    }
  }
  // Far off screen the outline's corners would lose precision: the view's rectangle then.
  wholeView = wholeView || any(greaterThan(max(abs(lo), abs(hi)), vec4(16.0)));
  vec2 ndc;
  if (wholeView) {
    ndc = corner;
  } else if (!onStrip) {
    ndc = clamp(vec2(corner.x < 0.0 ? lo.x : hi.x, corner.y < 0.0 ? lo.y : hi.y), -1.0, 1.0);
  } else {
    // Counter-clockwise from the bottom edge's left end; the lower row takes 0..3, the upper 7..4.
    int i = cell.y < 0.5 ? int(cell.x) : 7 - int(cell.x);
    float xl = lo.x, xh = hi.x, yl = lo.y, yh = hi.y;
    if (i == 0) ndc = vec2(max(xl, lo.z - yl), yl);
    else if (i == 1) ndc = vec2(min(xh, hi.w + yl), yl);
    else if (i == 2) ndc = vec2(xh, max(yl, xh - hi.w));
    else if (i == 3) ndc = vec2(xh, min(yh, hi.z - xh));
    else if (i == 4) ndc = vec2(min(xh, hi.z - yh), yh);
    else if (i == 5) ndc = vec2(max(xl, lo.w + yh), yh);
    else if (i == 6) ndc = vec2(xl, min(yh, xl - lo.w));
    else ndc = vec2(xl, max(yl, lo.z - xl));
  }
  // On the near plane: the fragment marches from the eye and finds the surface in the depth.
  vec4 clipPos = vec4(ndc, -1.0, 1.0);
  vec4 world = inverse(u_viewProj) * clipPos;
  v_worldPos = world.xyz / world.w;
  gl_Position = clipPos;
}
