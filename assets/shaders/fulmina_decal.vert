// Scorch-mark board: in front of the burn's sphere, facing the eye and covering its silhouette;
// the fragment finds the ground under each pixel.
layout(location = 0) in vec3 a_position;

uniform mat4 u_viewProj;
uniform mat4 _Camera2World;
uniform vec4 _PositionWS_RadiusWS;

out vec3 v_worldPos;

// Only the board's outline matters. Every vertex moves to the corner of its quadrant: the one
// cell that straddles the middle then spans the whole board and all others collapse to lines,
// which the rasteriser drops before any pixel (thousands of tiny triangles cost more than the
// pixels they cover).
vec2 BoardCorner(vec2 p) { return vec2(p.x < 0.0 ? -1.0 : 1.0, p.y < 0.0 ? -1.0 : 1.0); }

void main() {
  vec2 corner = BoardCorner(a_position.xy);
  vec3 eye = _Camera2World[3].xyz;
  vec3 centre = _PositionWS_RadiusWS.xyz;
  float radius = max(_PositionWS_RadiusWS.w, 1e-4);
  vec3 toEye = eye - centre;
  float dist = length(toEye);
  if (dist < radius * 1.05) {
    vec4 clip = vec4(corner, -1.0, 1.0);
    vec4 world = inverse(u_viewProj) * clip;
    v_worldPos = world.xyz / world.w;
    gl_Position = clip;
  } else {
    vec3 n = toEye / dist;
    vec3 helper = abs(n.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 right = normalize(cross(helper, n));
    vec3 up = cross(n, right);
    float along = dist - radius;
    float spread = along * radius / sqrt(max(dist * dist - radius * radius, 1e-6)) * 1.05;
    vec3 world = centre + n * radius + (right * corner.x + up * corner.y) * spread;
    v_worldPos = world;
    gl_Position = u_viewProj * vec4(world, 1.0);
  }
}
