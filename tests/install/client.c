/* A C host that knows nothing but the installed headers and libraries. */
#include <inkcount/gdi.h>
#include <inkcount/inkcount.h>
#include <stdlib.h>

static int CountsBlankMetafile(void) {
  /* The header is the whole metafile: its record size and fileSize both equal sizeof blank, so no
     drawing records follow and the expected coverage is 0. */
  const EmfHeader blank = {
      .record = {EMR_HEADER, sizeof blank}, .signature = EMF_SIGNATURE, .fileSize = sizeof blank, .device = {80, 80}};
  InkCountResult result = {0};
  GdiMetafile* metafile = SetEnhMetaFileBits(sizeof blank, (const uint8_t*)&blank);
  InkCountHandle* handle = VNT_CreateHandle("ID_SRCTYPE=EMF", NULL);
  const int counted =
      VNT_Initialize(handle, "", NULL) && VNT_Process(handle, metafile, &result) == 0 && result.pagesAfter == 1;
  /* Releasing comes before testing counted, so a failed count still frees the handle and metafile. */
  return VNT_ReleaseHandle(handle) && DeleteEnhMetaFile(metafile) && counted;
}

int main(void) {
  /* Two four-byte pixels in blue, green, red, tag order: one pure red, one white, hence half of
     full coverage. */
  static const unsigned char kHalfRed[] = {0, 0, 255, INKCOUNT_TAG_GRAPHICS, 255, 255, 255, INKCOUNT_TAG_NONE};
  InkCountResult result;
  InkCountHandle* handle = VNT_CreateHandle("ID_REDUCELEVEL=BGRO,N_WIDTH=2,N_HEIGHT=1", NULL);
  /* Short-circuiting leaves result unread unless processing returned the expected coverage. */
  const int counted = VNT_Initialize(handle, "", NULL) &&
                      VNT_Process(handle, kHalfRed, &result) == INKCOUNT_FULL_COVERAGE / 2 && result.pagesAfter == 1;
  return VNT_ReleaseHandle(handle) && counted && CountsBlankMetafile() ? EXIT_SUCCESS : EXIT_FAILURE;
}
