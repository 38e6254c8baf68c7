#pragma once

#include "base/failure_state.hpp"

// The position of every call site of the main sequence, printed after
// "pgm-ctr:" in a failure report. The sites where only exhausted memory can
// fail (printing a fixed text, asking a number) have numbers of their own,
// different from all others.
namespace call_sites {

using failure::Position;

inline constexpr Position clear_the_screen = 101;
inline constexpr Position print_banner_name = 110;
inline constexpr Position print_banner_author = 121;
inline constexpr Position print_banner_blank = 132;
inline constexpr Position read_title = 177;
inline constexpr Position print_intro_menu_blank = 204;
inline constexpr Position print_intro_menu_none = 215;
inline constexpr Position print_intro_menu_program = 226;
inline constexpr Position ask_intro_choice = 257;
inline constexpr Position check_intro_answer = 286;
inline constexpr Position read_intro_program_name = 356;
inline constexpr Position print_style_menu_blank = 376;
inline constexpr Position print_style_menu_book = 387;
inline constexpr Position print_style_menu_lyrical = 398;
inline constexpr Position ask_style_choice = 411;
inline constexpr Position check_style_answer = 430;
inline constexpr Position print_file_question_blank = 480;
inline constexpr Position read_text_file_name = 503;
inline constexpr Position open_text_file = 559;
inline constexpr Position test_text_end = 580;
inline constexpr Position read_next_field = 599;
inline constexpr Position print_field = 621;
inline constexpr Position append_field = 642;
inline constexpr Position print_advice_blank = 662;
inline constexpr Position print_advice_commas = 673;
inline constexpr Position print_advice_replace = 684;
inline constexpr Position print_advice_end_blank = 695;
inline constexpr Position read_output_name = 725;
inline constexpr Position create_record_file = 791;

// One record line: its item, its line end and the pending-failure test after it.
struct RecordLine {
  Position item;
  Position line_end;
  Position test;
};
inline constexpr RecordLine title_line = {809, 813, 816};
inline constexpr RecordLine intro_program_name_line = {846, 850, 853};
inline constexpr RecordLine intro_choice_line = {868, 872, 875};
inline constexpr RecordLine first_zero_line = {901, 905, 908};
inline constexpr RecordLine second_zero_line = {923, 927, 930};
inline constexpr RecordLine style_choice_line = {945, 949, 952};
inline constexpr RecordLine collected_text_line = {970, 974, 977};

inline constexpr Position close_text_file = 984;
inline constexpr Position close_record_file = 991;

}  // namespace call_sites
