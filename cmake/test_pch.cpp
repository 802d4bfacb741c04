// The source of the target that makes the test programs' precompiled header;
// the test framework gives its main.
