/*
 * Passes the command line on and returns the application's exit code.
 */
#include "app/application.h"

int main(int argc, char** argv) { return vellumite::RunApplication(argc, argv); }
