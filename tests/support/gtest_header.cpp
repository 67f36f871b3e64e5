// The target that compiles GoogleTest's header once for the test programs
// (tests/CMakeLists.txt); it has nothing of its own.
