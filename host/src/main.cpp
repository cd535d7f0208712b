/*
 * Starts the program by handing the GTK shell's run function to process_main.
 */
#include "app/entry.hpp"
#include "shell/gtk/gtk_shell.hpp"

int main() { return murvex::app::process_main(murvex::shell::gtk::run); }
