// Compiled into a library target whose folder has no sources yet, so the
// project configures while subsystems are still being added.
