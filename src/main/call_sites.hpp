#pragma once

#include "base/failure_state.hpp"

// Every call site of the main sequence, by the number a failure report shows
// after "pgm-ctr:". Each site has a number of its own, those where only
// exhausted memory can fail (printing a fixed text, asking a number)
// included, so a report always tells which call failed.
namespace call_sites {

using base::CallSite;

inline constexpr CallSite clear_the_screen = 101;
inline constexpr CallSite print_banner_name = 110;
inline constexpr CallSite print_banner_author = 121;
inline constexpr CallSite print_banner_blank = 132;
inline constexpr CallSite read_title = 177;
inline constexpr CallSite print_intro_menu_blank = 204;
inline constexpr CallSite print_intro_menu_none = 215;
inline constexpr CallSite print_intro_menu_program = 226;
inline constexpr CallSite ask_intro_choice = 257;
inline constexpr CallSite check_intro_answer = 286;
inline constexpr CallSite read_intro_program_name = 356;
inline constexpr CallSite print_style_menu_blank = 376;
inline constexpr CallSite print_style_menu_book = 387;
inline constexpr CallSite print_style_menu_lyrical = 398;
inline constexpr CallSite ask_style_choice = 411;
inline constexpr CallSite check_style_answer = 430;
inline constexpr CallSite print_file_question_blank = 480;
inline constexpr CallSite read_text_file_name = 503;
inline constexpr CallSite open_text_file = 559;
inline constexpr CallSite test_text_end = 580;
inline constexpr CallSite read_next_field = 599;
inline constexpr CallSite print_field = 621;
inline constexpr CallSite append_field = 642;
inline constexpr CallSite print_advice_blank = 662;
inline constexpr CallSite print_advice_commas = 673;
inline constexpr CallSite print_advice_replace = 684;
inline constexpr CallSite print_advice_end_blank = 695;
inline constexpr CallSite read_output_name = 725;
inline constexpr CallSite create_record_file = 791;

// The sites of one record line: its item, its line end and the
// pending-failure test after it.
struct RecordLine {
  CallSite item;
  CallSite line_end;
  CallSite test;
};
inline constexpr RecordLine title_line = {809, 813, 816};
inline constexpr RecordLine intro_program_name_line = {846, 850, 853};
inline constexpr RecordLine intro_choice_line = {868, 872, 875};
inline constexpr RecordLine first_zero_line = {901, 905, 908};
inline constexpr RecordLine second_zero_line = {923, 927, 930};
inline constexpr RecordLine style_choice_line = {945, 949, 952};
inline constexpr RecordLine collected_text_line = {970, 974, 977};

inline constexpr CallSite close_text_file = 984;
inline constexpr CallSite close_record_file = 991;

}  // namespace call_sites
