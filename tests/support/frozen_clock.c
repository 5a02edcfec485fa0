/* Preloaded into a run under test: the wall clock reads the moment given by
   TOLV_TEST_CLOCK ("YYYY-MM-DD hh:mm:ss[.cc]", UTC) and stands still there. Other
   clocks, and every run without the variable, are left alone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>

/* frozen_known says that the variable has been looked at, frozen_set that it held a usable moment.
   It is read once, so later changes to it have no effect. */
static int frozen_known = 0;
static int frozen_set = 0;
static struct timespec frozen;

static int days_from_civil(int y, int m, int d) {
  /* Years are counted from March, which puts the leap day last. 2000-03-01 gives era 5 and day 0
     of it: 5 * 146097 - 719468 = 11017 days after 1970-01-01. */
  y -= m <= 2;
  int era = (y >= 0 ? y : y - 399) / 400;
  int yoe = y - era * 400;
  int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

static int frozen_time(struct timespec* out) {
  if (!frozen_known) {
    const char* text = getenv("TOLV_TEST_CLOCK");
    int year, month, day, hour, minute, second, hundredths = 0;
    /* Six fields are enough, as the hundredths are optional; ".25" becomes 250000000 ns. Text that
       does not parse leaves the clock running. */
    if (text != NULL && sscanf(text, "%d-%d-%d %d:%d:%d.%d", &year, &month, &day, &hour,
                               &minute, &second, &hundredths) >= 6) {
      frozen.tv_sec = (time_t)days_from_civil(year, month, day) * 86400 + hour * 3600 +
                      minute * 60 + second;
      frozen.tv_nsec = hundredths * 10000000L;
      frozen_set = 1;
    }
    frozen_known = 1;
  }
  if (frozen_set) *out = frozen;
  return frozen_set;
}

int clock_gettime(clockid_t clock, struct timespec* out) {
  if ((clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) && frozen_time(out)) return 0;
  /* RTLD_NEXT finds the definition after this one; a plain call would come back here. */
  int (*real)(clockid_t, struct timespec*) =
      (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
  return real(clock, out);
}

int gettimeofday(struct timeval* out, void* zone) {
  struct timespec now;
  if (frozen_time(&now)) {
    out->tv_sec = now.tv_sec;
    out->tv_usec = now.tv_nsec / 1000;
    return 0;
  }
  int (*real)(struct timeval*, void*) =
      (int (*)(struct timeval*, void*))dlsym(RTLD_NEXT, "gettimeofday");
  return real(out, zone);
}

time_t time(time_t* out) {
  struct timespec now;
  /* Without a frozen moment this goes through the function above to the real clock. */
  if (!frozen_time(&now)) clock_gettime(CLOCK_REALTIME, &now);
  if (out != NULL) *out = now.tv_sec;
  return now.tv_sec;
}
