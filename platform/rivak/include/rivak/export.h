#ifndef RIVAK_EXPORT_H
#define RIVAK_EXPORT_H
/* What librivak offers to tests and tools beyond the driver entry table. */
#define RIVAK_EXPORT __attribute__((visibility("default")))
#endif
