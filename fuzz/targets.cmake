# tk_add_fuzz_target(<name> LIBS <libraries>) for each <name>_fuzz.cpp
