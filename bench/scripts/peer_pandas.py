"""pandas.read_csv with its default C parser."""
import sys

import pandas

print(pandas.read_csv(sys.argv[1]).shape)
