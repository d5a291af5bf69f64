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

# The console's threads, by their ids.
sub tasks {
  opendir(my $dir, "/proc/$pid/task") or return ();
  my @ids = grep { /^\d+$/ } readdir($dir);
  closedir($dir);
  return @ids;
}

# Whether a thread of the console sleeps in a write to the full pipe.
my $pipe = readlink("/proc/$$/fd/" . fileno($read_end));
sub writing {
  for my $task (tasks()) {
    open(my $stat, '<', "/proc/$pid/task/$task/stat") or next;
    my $line = <$stat> // '';
    close($stat);
    next unless $line =~ /\) S /;
    open(my $call, '<', "/proc/$pid/task/$task/syscall") or next;
    my @fields = split(' ', <$call> // '');
    close($call);
    # write(2): 4 for a 32-bit program such as this one, 1 for a 64-bit one.
    next unless @fields >= 2 && ($fields[0] == 4 || $fields[0] == 1);
    my $target = readlink("/proc/$pid/fd/" . hex($fields[1])) // '';
    return 1 if $target eq $pipe;
  }
  return 0;
}

# Polls until the condition holds, the console ends or a hang's time has
# passed; true when the condition held.
sub wait_until {
  my ($cond) = @_;
  my $end = time() + 30;
  while (time() < $end) {
    return 1 if $cond->();
    return 0 if waitpid($pid, WNOHANG) != 0;
    sleep(0.001);
  }
  return 0;
}

# Wine takes a while to start in a new namespace; the run has begun once
# the console waits to write its first line.
wait_until(\&writing) or finish("FAIL: the console ended ($?) or never waited to write", 1);
# Wine hands a Ctrl+C to the program on a thread of its own, which ends
# once the program's handler has returned: the first one has been taken
# once that thread has come and gone.
my %before = map { $_ => 1 } tasks();
kill('INT', $pid);
my $handler;
wait_until(sub { ($handler) = grep { !$before{$_} } tasks(); defined $handler })
  or finish("FAIL: no thread took the first Ctrl+C (or the console ended: $?)", 1);
wait_until(sub { !-e "/proc/$pid/task/$handler" })
  or finish("FAIL: the first Ctrl+C's thread never ended (or the console ended: $?)", 1);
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
