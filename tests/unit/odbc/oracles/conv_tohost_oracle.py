#!/usr/bin/env python3
"""Independent answers for the driver's conversions of application date,
time and timestamp structures to host fields: texts from Python's datetime
and strftime, host bytes from Python's cp037 and utf-16-be codecs.

Usage: conv_tohost_oracle.py KIND
One case a line, fields separated by blanks:

  dates       DFT DSP year month day host-hex
              (CHAR(12) of CCSID 37: the date text in cp037, blank 0x40 after
              it; "22018" for a two-digit-year format and a year it cannot show)
  times       TFT TSP hour minute second host-hex (CHAR(12) of CCSID 37)
  timestamps  year month day hour minute second nanos room state host-hex
              (a field of `room` characters of CCSID 37; state "" as "-" when
              the text fits once trailing zeros of the fraction are dropped,
              else 22001; host-hex: the first `room` characters, blank fill)
"""
import datetime
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from conv_oracle import date_text, time_text, timestamp_text  # noqa: E402

FIELD = 12


def cp037_field(text, room):
    return (text[:room].encode("cp037") + b"\x40" * max(0, room - len(text))).hex()


def dates():
    rng = random.Random(34)
    days = [datetime.date(2024, 2, 29), datetime.date(1999, 12, 31), datetime.date(2039, 1, 1),
            datetime.date(1940, 1, 1), datetime.date(1, 1, 1), datetime.date(9999, 12, 31)]
    days += [datetime.date(1900, 1, 1) + datetime.timedelta(days=rng.randrange(0, 60000)) for _ in range(8)]
    for dft in range(8):
        for dsp in range(5):
            for d in days:
                text = date_text(d.year, d.month, d.day, dft, dsp)
                out = text if text == "22018" else cp037_field(text, FIELD)
                print(dft, dsp, d.year, d.month, d.day, out)


def times():
    samples = [(0, 0, 0), (0, 30, 5), (11, 59, 59), (12, 0, 0), (12, 1, 2), (13, 20, 30), (23, 59, 59)]
    for tft in range(5):
        for tsp in range(4):
            for h, m, s in samples:
                print(tft, tsp, h, m, s, cp037_field(time_text(h, m, s, tft, tsp), FIELD))


def timestamps():
    values = [(2024, 2, 29, 10, 20, 30, 123000000), (2024, 2, 29, 10, 20, 30, 123456789),
              (2024, 2, 29, 10, 20, 30, 0), (1, 1, 1, 0, 0, 0, 0), (9999, 12, 31, 23, 59, 59, 999999999),
              (2024, 1, 5, 0, 0, 0, 500000000)]
    for v in values:
        text = timestamp_text(*v)
        significant = len(text.rstrip("0"))
        if significant == 20:  # a fraction of zeros drops with its point
            significant = 19
        for room in (19, 20, 21, 22, 26, 29, 32, 40):
            state = "-" if significant <= room else "22001"
            print(*v, room, state, cp037_field(text, room))


def main():
    {"dates": dates, "times": times, "timestamps": timestamps}[sys.argv[1]]()


if __name__ == "__main__":
    main()
