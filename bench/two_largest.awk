# two_largest in awk, for comparison: the first number is the length, the
# next that many are the items; same tie-breaks, same report.
{
  for (i = 1; i <= NF; ++i) {
    if (length_read == 0) {
      count = $i + 0
      length_read = 1
      print "enter lenght of your array"
      print "enter items of your array"
      continue
    }
    if (seen == count) {
      exit
    }
    value = $i + 0
    if (seen == 0) {
      first = value; first_index = 0
    } else if (seen == 1) {
      if (value > first) {
        second = first; second_index = 0; first = value; first_index = 1
      } else {
        second = value; second_index = 1
      }
    } else if (value > first) {
      second = first; second_index = first_index; first = value; first_index = seen
    } else if (value > second) {
      second = value; second_index = seen
    }
    ++seen
  }
}
END {
  print ""
  printf "first max= %d and the index is %d\n", first, first_index
  printf "and second max= %d and the index is %d\n", second, second_index
}
