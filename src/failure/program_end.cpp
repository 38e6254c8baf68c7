/*
 * Ends a run by closing the files still open.
 */
#include "failure/program_end.hpp"

#include "files/open_files.hpp"

namespace failure {

void end_program(files::Files& files) { files.close_all_files(); }

}  // namespace failure
