#include "platform/base/sysmsg.h"

namespace tk {

std::string SystemMessageText(LONG win32Code) {
  switch (win32Code) {
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_INVALID_FUNCTION: return "Incorrect function.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "There is not enough memory to process this command.";
    case ERROR_BAD_FORMAT: return "The program or file has an incorrect format.";
    case ERROR_INVALID_DATA: return "The data is invalid.";
    case ERROR_OUTOFMEMORY: return "There is not enough memory to complete this operation.";
    case ERROR_WRITE_FAULT: return "The device could not be written to.";
    case ERROR_READ_FAULT: return "The device could not be read from.";
    case ERROR_NOT_SUPPORTED: return "The request is not supported.";
    case ERROR_FILE_EXISTS: return "The file exists.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_CALL_NOT_IMPLEMENTED: return "This function is not supported on this system.";
    case ERROR_INSUFFICIENT_BUFFER: return "The data area passed to a system call is too small.";
    case ERROR_INVALID_NAME: return "The file name, folder name or volume label syntax is incorrect.";
    case ERROR_MOD_NOT_FOUND: return "The specified module could not be found.";
    case ERROR_PROC_NOT_FOUND: return "The specified procedure could not be found.";
    case ERROR_ALREADY_EXISTS: return "Cannot create a file when that file already exists.";
    case ERROR_ENVVAR_NOT_FOUND: return "The system could not find the environment option that was entered.";
    case ERROR_FILENAME_EXCED_RANGE: return "The name or path is too long or nested too deeply.";
    case ERROR_FILE_TOO_LARGE: return "The data exceeds the size allowed and cannot be saved.";
    case ERROR_MORE_DATA: return "More data is available.";
    case ERROR_NO_MORE_ITEMS: return "No more data is available.";
    case ERROR_BADKEY: return "The registry key is invalid.";
    case ERROR_CANTOPEN: return "The registry key could not be opened.";
    case ERROR_CANTREAD: return "The registry key could not be read.";
    case ERROR_CANTWRITE: return "The registry key could not be written.";
    case ERROR_REGISTRY_RECOVERED:
      return "The registry store had to be recovered from its journal. The recovery succeeded.";
    case ERROR_REGISTRY_CORRUPT: return "The registry store is corrupt.";
    case ERROR_REGISTRY_IO_FAILED: return "An input or output operation on the registry store failed.";
    case ERROR_NOT_REGISTRY_FILE: return "The file is not a registry store.";
    case ERROR_KEY_DELETED: return "The operation is not allowed on a registry key that has been marked for deletion.";
    case ERROR_KEY_HAS_CHILDREN: return "A symbolic link cannot be created in a registry key that already has subkeys or values.";
    case ERROR_PRIVILEGE_NOT_HELD: return "A required privilege is not held by the client.";
    default: return "";
  }
}

}  // namespace tk
