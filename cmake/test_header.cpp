// The object of the test programs' precompiled header: the header is the point, this file holds nothing.
