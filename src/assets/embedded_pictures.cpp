/*
 * Maps a picture index to the bytes and length of a file linked into the program, so that
 * PreparePictures can wrap each one in a MemoryStream and decode it without opening a file.
 */
#include "assets/embedded_pictures.h"

// Defined by the assembler include of the files in data/.
extern "C" {
extern const uint8_t kira_picture_text[], kira_picture_background[];
extern const uint8_t kira_picture_flash0[], kira_picture_flash1[], kira_picture_flash2[];
extern const uint8_t kira_picture_flash3[], kira_picture_flash4[], kira_picture_flash5[];
extern const uint8_t kira_picture_flash6[], kira_picture_flash7[], kira_picture_flash8[];
// Each length is a 32-bit variable read from memory, so the assembler side must store it as a
// value of that width.
extern const int32_t kira_picture_text_length, kira_picture_background_length;
extern const int32_t kira_picture_flash0_length, kira_picture_flash1_length, kira_picture_flash2_length;
extern const int32_t kira_picture_flash3_length, kira_picture_flash4_length, kira_picture_flash5_length;
extern const int32_t kira_picture_flash6_length, kira_picture_flash7_length, kira_picture_flash8_length;
}

EmbeddedFile EmbeddedPicture(int index) {
  switch (index) {
    case 0: return {kira_picture_text, kira_picture_text_length};
    case 1: return {kira_picture_background, kira_picture_background_length};
    // Flash k sits at index k + 2, matching targets[2 + k] in PreparePictures; reordering the
    // cases would decode files into the wrong pictures.
    case 2: return {kira_picture_flash0, kira_picture_flash0_length};
    case 3: return {kira_picture_flash1, kira_picture_flash1_length};
    case 4: return {kira_picture_flash2, kira_picture_flash2_length};
    case 5: return {kira_picture_flash3, kira_picture_flash3_length};
    case 6: return {kira_picture_flash4, kira_picture_flash4_length};
    case 7: return {kira_picture_flash5, kira_picture_flash5_length};
    case 8: return {kira_picture_flash6, kira_picture_flash6_length};
    case 9: return {kira_picture_flash7, kira_picture_flash7_length};
    case 10: return {kira_picture_flash8, kira_picture_flash8_length};
    // CreateMemoryStream makes no stream from null bytes, so a caller can pass this result on
    // unchecked.
    default: return {nullptr, 0};
  }
}
