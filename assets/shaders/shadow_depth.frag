// Only the depth is written.
out vec4 fragColor;

void main() {
  fragColor = vec4(1.0);
}
