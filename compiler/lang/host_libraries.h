// The message server and the text service bound to the host libraries
// msgserver and mltexts: loaded by name from a folder and their functions
// looked up by name. The compiler library takes them from its own
// installation folder (the folder that holds libtkcomp.so), never from a
// folder named by the registry or a project.
#pragma once

#include <string>

namespace tk::comp::lang {

inline constexpr char kMessageServerLibrary[] = "libmsgserver.so";
inline constexpr char kTextServiceLibrary[] = "libmltexts.so";

// The folder of the shared object that holds this code.
std::string InstallationFolder();

// Loads both libraries from `folder` and binds what loads with every
// function it needs; a library that is missing or lacks a function leaves
// its service unbound (the alarm stage then reports it as missing). Loaded
// libraries stay loaded for the life of the process.
void BindHostLibraries(const std::string& folder);

// Once per process: binds the libraries of the installation folder for
// whichever service nothing is bound to yet.
void BindInstalledHostLibraries();

}  // namespace tk::comp::lang
