#include "driver/startup.h"

int main() { return RunShow(nullptr, false); }
