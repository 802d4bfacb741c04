# tk_add_fuzz_target(<name> LIBS <libraries>) for each <name>_fuzz.cpp
tk_add_fuzz_target(archive LIBS tk_base)
tk_add_fuzz_target(codepage LIBS tk_base)
tk_add_fuzz_target(xml_load LIBS tk_xml)
tk_add_fuzz_target(registry_store LIBS tk_registry tk_base)
tk_add_fuzz_target(com_text LIBS tk_com)
tk_add_fuzz_target(condition_catalogue LIBS pelmodel_core)
tk_add_fuzz_target(project_file LIBS objbase)
