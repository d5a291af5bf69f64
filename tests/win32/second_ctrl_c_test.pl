#!/usr/bin/perl
# The second Ctrl+C ends tessaly-console.exe at once with status 130.
#
# Its standard output is a full pipe that nobody reads, so its first line
# after the look-up blocks with the run begun, and both Ctrl+C (Wine makes
# them of SIGINT) reach it there, whatever the machine's speed.
#   second_ctrl_c_test.pl WINE_RUN WINE_DIR CONSOLE_EXE
use strict;
use warnings;
use Fcntl;
use POSIX qw(:sys_wait_h);
use Time::HiRes qw(sleep time);

my ($wine_run, $wine_dir, $console) = @ARGV;
if ($> != 0) {
  print "skipped: a raw socket under Wine needs root\n";
  exit 77;
}

pipe(my $read_end, my $write_end) or die "pipe: $!";
my $flags = fcntl($write_end, F_GETFL, 0);
fcntl($write_end, F_SETFL, $flags | O_NONBLOCK);
1 while syswrite($write_end, 'x' x 4096);
fcntl($write_end, F_SETFL, $flags);

my $pid = fork() // die "fork: $!";
if ($pid == 0) {
  open(STDOUT, '>&', $write_end) or POSIX::_exit(127);
  open(STDIN, '<', '/dev/null');
  open(STDERR, '>', '/dev/null');
  exec($wine_run, $wine_dir, $console, '--no-date', '-c', '5', '127.0.0.1');
  POSIX::_exit(127);
}
close($write_end);

sub finish {
  my ($message, $status) = @_;
  if (waitpid($pid, WNOHANG) == 0) {
    kill('KILL', $pid);
    waitpid($pid, 0);
  }
  print "$message\n";
  exit $status;
}

# Wine takes about a second to start in a new namespace.
sleep(3);
finish("FAIL: the console ended ($?) instead of waiting to write", 1) if waitpid($pid, WNOHANG) != 0;
kill('INT', $pid);
sleep(0.5);
finish("FAIL: the first Ctrl+C ended the console; it should only ask the run to stop", 1)
  if waitpid($pid, WNOHANG) != 0;
kill('INT', $pid);
my $end = time() + 5;
while (time() < $end) {
  if (waitpid($pid, WNOHANG) == $pid) {
    my $status = $? >> 8;
    finish("FAIL: the second Ctrl+C gave status $status, not 130", 1) if WIFSIGNALED($?) || $status != 130;
    print "the second Ctrl+C ended the console with 130\n";
    exit 0;
  }
  sleep(0.02);
}
finish("FAIL: still running 5 s after the second Ctrl+C", 1);
