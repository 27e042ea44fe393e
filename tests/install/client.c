/* A C host that knows nothing but the installed header and library. */
#include <inkcount/inkcount.h>
#include <stdlib.h>

int main(void) {
  static const unsigned char kHalfRed[] = {0, 0, 255, INKCOUNT_TAG_GRAPHICS, 255, 255, 255, INKCOUNT_TAG_NONE};
  InkCountResult result;
  InkCountHandle* handle = VNT_CreateHandle("ID_REDUCELEVEL=BGRO,N_WIDTH=2,N_HEIGHT=1", NULL);
  const int counted = VNT_Initialize(handle, "", NULL) &&
                      VNT_Process(handle, kHalfRed, &result) == INKCOUNT_FULL_COVERAGE / 2 && result.pagesAfter == 1;
  return VNT_ReleaseHandle(handle) && counted ? EXIT_SUCCESS : EXIT_FAILURE;
}
