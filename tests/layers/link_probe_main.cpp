// A link probe: the program does nothing; linking it is the check (see
// tests/layers/CMakeLists.txt).
int main() { return 0; }
