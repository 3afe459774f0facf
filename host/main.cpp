#include "host_entry.h"

int main(int argc, char** argv) { return varnek::host::runHost(argc, argv); }
