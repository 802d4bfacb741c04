// Placeholder translation unit; the folder's other sources hold the code.
