# Converts the read-back cases with anyform, in one process: each case's
# line goes to LINES and its bytes, in hex, to EXPECTED, one a line, so
# that the readers can pair them up. The program is started by the words
# given, an emulator's first in a cross build.
#
#   perl readback_cases.pl LINES EXPECTED [EMULATOR-WORD...] ANYFORM
use strict;
use warnings;
use integer;    # the random sequence below needs exact 64-bit products

@ARGV >= 3 or die "usage: readback_cases.pl LINES EXPECTED [EMULATOR-WORD...] ANYFORM\n";
my ($lines, $expected, @anyform) = @ARGV;
open(STDOUT, '>', $lines) or die "readback_cases: $lines: $!\n";
open(my $hex, '>', $expected) or die "readback_cases: $expected: $!\n";

sub convert {
    my ($bytes) = @_;
    system { $anyform[0] } @anyform, $bytes;
    $? == 0 or die "readback_cases: anyform ended with wait status $? on a "
        . length($bytes) . "-byte argument\n";
    print {$hex} unpack('H*', $bytes), "\n" or die "readback_cases: $expected: $!\n";
}

# A fixed linear congruential sequence, so every run converts the same.
my $state = 2026;
sub next_random {
    $state = ($state * 1103515245 + 12345) % 2147483648;
    return $state >> 16;
}
sub random_bytes {
    my ($length) = @_;
    return join '', map { chr(1 + next_random() % 255) } 1 .. $length;
}

# Edge cases: the empty argument, the sign boundary, control bytes, a
# two-byte character, and bytes that mean something to a Lisp reader.
for my $edge (qw(61 616263 2009 4be47365 c3a9 7f 80 ff 7f80ff 01 0a 0d0a 1b 2d 2d2d68656c70
                 22 5c 28 29 3b 7c 23 27 60 2c 3a 2e 23283a616e7929 2322 7c7c)) {
    convert(pack('H*', $edge));
}
convert('');
convert(join '', map { chr } 1 .. 255);

# Lengths at the edges of the converter's 32-byte groups and of its first
# two blocks of output (13,100 and 26,205 widest texts), in widest texts
# ("-128 ") and in random bytes; and the longest line there is, the longest
# argument in widest texts.
for my $length (31, 32, 33, 63, 64, 65, 13099 .. 13101, 26204 .. 26206) {
    convert("\x80" x $length);
    convert(random_bytes($length));
}
convert("\x80" x 131071);

# A few hundred random arguments, now and then a long one.
for my $i (0 .. 299) {
    my $length = $i % 50 == 0 ? 1000 + next_random() % 4000 : next_random() % 48;
    convert(random_bytes($length));
}
close($hex) or die "readback_cases: $expected: $!\n";
close(STDOUT) or die "readback_cases: $lines: $!\n";
